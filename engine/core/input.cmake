target_sources(${BLIB_MODULE} PRIVATE InputBindings.cpp)
