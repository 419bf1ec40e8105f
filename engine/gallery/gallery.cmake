target_sources(${BLIB_MODULE} PRIVATE GalleryAssets.cpp GalleryScene.cpp)
