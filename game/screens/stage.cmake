# Stage entry, gate unlock, item shop and unlock, single-item purchase, tutorial.
target_sources(${BLIB_MODULE} PRIVATE
  ItemProto.cpp PageItem.cpp PurchaseSingle.cpp UnlockItem.cpp PageUnlockStage.cpp PageStageEnter.cpp
  TutorialMgr.cpp PageTutorial.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_ui blib_game_progress blib_game_board blib_game_battle)
