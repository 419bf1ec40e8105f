target_sources(${BLIB_MODULE} PRIVATE Controls.cpp KeyRouter.cpp PageControls.cpp)
