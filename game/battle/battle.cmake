# The level: set-up, aiming, shooting and docking.
target_sources(${BLIB_MODULE} PRIVATE
  Battle.cpp BattleStage.cpp BattleAim.cpp AimPath.cpp GameLevelWorld.cpp LevelGoal.cpp BattleShoot.cpp BattleDock.cpp BattleDump.cpp TrackBall.cpp BattleEntry.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_board blib_game_ui blib_game_app blib_game_progress)
# The game folders call one another in a cycle; a third pass over it lets the level's entry (called from
# app) reach the board and page code again.
set_property(TARGET ${BLIB_MODULE} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
