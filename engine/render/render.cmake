target_sources(${BLIB_MODULE} PRIVATE
  Texture2D.cpp TextureCache.cpp SdlRenderer.cpp SdlView.cpp Ime.cpp Plist.cpp SpriteFrame.cpp SpriteFrameCache.cpp
  Sprite.cpp LayerColor.cpp Scale9Sprite.cpp ClippingNode.cpp GreyOut.cpp Label.cpp)
