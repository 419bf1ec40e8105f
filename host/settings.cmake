target_sources(${BLIB_MODULE} PRIVATE Settings.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC cjson)
