#pragma once

// Every play event the game reports to the analytics service, one function per event, so that an event's
// name and keys are written once. Names are the service's, misspellings included ("frist_..."): the
// reports already collected use them. All calls are fire-and-forget.
class Analytics final {
public:
    // Native library start: the service gets the Java VM handle.
    static void attachJavaVM(void* vm);
    // Last step of launch: the device id becomes the account.
    static void launched();

    // A level, by stage id.
    static void levelBegun(unsigned stageId);
    static void levelWon(unsigned stageId);
    static void levelLost(unsigned stageId);

    // An item (its name from s_itemNames) bought with coins, count 1.
    static void itemBought(const char* item, double price);
    // The continue after a lost level, bought with coins.
    static void continueBought(double price);
    // An item used, count 1.
    static void itemUsed(const char* item);

    static void startSceneShown();
    static void firstStageClicked();
    static void shopClicked();
    static void signInClicked();
    static void signInCollected();
    // The stage-entry dialog starts a stage; only stages 1 to 5 have an event, the others send nothing.
    static void stageStarted(int stageId);
    // A pre-level item bought on the stage-entry dialog.
    static void itemBoughtForStage(const char* item, int stageId);
    // An item used inside a level.
    static void itemUsedInLevel(const char* item, int stageId);
    static void itemUnlocked(const char* item);
    // One item bought from the single-item dialog; `item` is its index in s_itemNames.
    static void singleItemBought(int item, int stageId);
    static void winReplayed();
};
