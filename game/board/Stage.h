#pragma once

// The board model of the level being played. The model itself (grid, launcher queue, colour counters)
// joins this class later; for now it holds the launch-time loaders of the map and stage tables.
class Stage {
public:
    // Reads "waypoints.cfg" into s_pointProtos (emptied first). Must run before loadAllStageProto.
    static void loadAllStagePoints();
    // Reads "%u.stage" for every stage point of s_pointProtos, in map order, into s_stageProtos.
    static void loadAllStageProto();
};
