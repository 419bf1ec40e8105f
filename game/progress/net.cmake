target_sources(${BLIB_MODULE} PRIVATE Net.cpp NetReply.cpp)
