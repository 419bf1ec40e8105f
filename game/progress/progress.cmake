target_sources(${BLIB_MODULE} PRIVATE
  KeyGeneratorMT199937.cpp RecordCipher.cpp SavePayload.cpp UserData.cpp LifeTimer.cpp Hosts.cpp)
# The life timer fires its event on the event bus.
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_ui)
