target_sources(${BLIB_MODULE} PRIVATE TalkingData.cpp ShareSDK.cpp SFGameNativeInterface.cpp Leaderboard.cpp)
