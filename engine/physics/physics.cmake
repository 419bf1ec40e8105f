target_sources(${BLIB_MODULE} PRIVATE
  PhysicsBody.cpp PhysicsContact.cpp PhysicsWorld.cpp PhysicsScene.cpp)
