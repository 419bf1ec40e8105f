target_sources(${BLIB_MODULE} PRIVATE
  DesktopMain.cpp WindowMemory.cpp ScriptRunner.cpp Dump.cpp DumpKeys.cpp GameApplication.cpp NativeEntry.cpp GamesparkSDK.cpp SdkCall.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_board blib_game_progress blib_game_ui)
