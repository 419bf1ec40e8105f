target_sources(${BLIB_MODULE} PRIVATE HostApp.cpp EmbeddedServer.cpp)
target_compile_definitions(${BLIB_MODULE} PRIVATE BLIB_VERSION="${PROJECT_VERSION}")
