target_sources(${BLIB_MODULE} PRIVATE AudioEngine.cpp Mixer.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_platform)
