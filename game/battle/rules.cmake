# The level's clearing, falling and scoring, over the board rules.
target_sources(${BLIB_MODULE} PRIVATE BattleClear.cpp BattleFall.cpp BattleScore.cpp)
