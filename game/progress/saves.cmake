# The player's own copies of the save: export/import files and the rolling backups taken at launch.
target_sources(${BLIB_MODULE} PRIVATE SaveArchive.cpp SaveBackups.cpp)
