/*
 * Selects the POSIX sensor as the default; the caller owns it.
 */
#include "engine/Sensor.h"

#include "engine/SensorPosix.h"

std::unique_ptr<Sensor> createSensor() { return std::make_unique<SensorPosix>(); }
