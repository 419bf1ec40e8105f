target_sources(${BLIB_MODULE} PRIVATE LogoLayer.cpp StartScene.cpp LaunchTimes.cpp)
