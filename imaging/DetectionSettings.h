/*
 * Holds the settings and the running state of both detectors as plain values, with initialisers
 * that make a default object one with everything switched off.
 */
#pragma once
// State of both detectors for one sonar, as the facade hands it to the detection panels.

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

struct DetectionSettings {
    bool controls_enabled = false;
    bool motion_detection_on = false;
    bool sub_wedge_on = false;
    bool leakage_detection_on = false;
    int32_t kernel = 3;
    double heat_threshold = 50.0;
    double area_threshold = 10.0;
    double heating_factor = 4.0;
    double cooling_factor = 1.0;
    bool serial_output_on = false;
    std::string serial_port;
    int32_t baud_rate = 9600;
    bool ethernet_output_on = false;
    int32_t ethernet_port = 0;
    uint32_t ethernet_address = 0;
    // QImage shares its pixels between copies until one is written to, so copying the struct does
    // not copy the map.
    QImage heat_map;
    QString heat_map_text;
    bool command_service_controls_enabled = false;
    bool command_service_running = false;
    int32_t command_port = 9201;
    int32_t image_port = 9202;
};
