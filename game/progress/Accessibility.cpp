/*
 * Reads and writes two display settings kept in UserData and applies them to flight times, speeds
 * and picture names. Nothing is cached here, so a change counts from the next call; without a
 * UserData instance both settings read as off and the setters do nothing.
 */
#include "game/progress/Accessibility.h"

#include "game/progress/UserData.h"

bool Accessibility::reducedMotion() {
    const UserData* data = UserData::getInstance();
    return data && data->getReducedMotion() != 0;
}

bool Accessibility::highContrast() {
    const UserData* data = UserData::getInstance();
    return data && data->getHighContrast() != 0;
}

void Accessibility::setReducedMotion(bool on) {
    if (UserData* data = UserData::getInstance()) data->setReducedMotion(on ? 1 : 0);
}

void Accessibility::setHighContrast(bool on) {
    if (UserData* data = UserData::getInstance()) data->setHighContrast(on ? 1 : 0);
}

float Accessibility::flightTime(float seconds) {
    return reducedMotion() ? seconds * kFlightFactor : seconds;
}

float Accessibility::flightSpeed(float unitsPerSecond) {
    // Divides where flightTime multiplies, so both stretch a flight equally.
    return reducedMotion() ? unitsPerSecond / kFlightFactor : unitsPerSecond;
}

std::string Accessibility::bubbleFrame(const std::string& frame) {
    // The high-contrast pictures are drawn beside the ordinary ones in the fight sheet, named "<frame>.hc".
    const bool colour = frame.size() == 3 && frame[0] == 'p' && frame[1] == '.' && frame[2] >= '1' && frame[2] <= '5';
    // "p.3" becomes "p.3.hc", while "p.6" stays as it is.
    return colour && highContrast() ? frame + ".hc" : frame;
}
