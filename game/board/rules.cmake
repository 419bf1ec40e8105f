target_sources(${BLIB_MODULE} PRIVATE ClearRules.cpp FallRules.cpp BurstRules.cpp RippleRules.cpp)
