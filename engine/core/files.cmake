target_sources(${BLIB_MODULE} PRIVATE
  Application.cpp Ref.cpp AutoreleasePool.cpp Node.cpp Scene.cpp Director.cpp Scheduler.cpp
  Action.cpp Actions.cpp ActionEase.cpp ActionManager.cpp
  EventListener.cpp EventDispatcher.cpp RecordingRenderer.cpp)
