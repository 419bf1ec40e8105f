target_sources(${BLIB_MODULE} PRIVATE LogoLayer.cpp LaunchTimes.cpp ResourceCheck.cpp)
