target_sources(${BLIB_MODULE} PRIVATE BoardReach.cpp)
