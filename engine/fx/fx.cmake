target_sources(${BLIB_MODULE} PRIVATE
  Animation.cpp Animate.cpp ParticleSystem.cpp SkeletonAtlas.cpp SkeletonData.cpp TrackEntry.cpp SkeletonAnimation.cpp
  SkeletonBatchNode.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC cjson)
