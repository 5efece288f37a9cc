#pragma once
// The maker's head models: one table shared by the program's model catalogue and the
// head-side programs (kestro, virlo), so both agree on part numbers, model lists and
// the model-dependent defaults. Plain C++, no Qt.

#include <cstddef>

namespace sonar_models {

// Row labels of the catalogue, in catalogue order.
enum ModelRow {
    Alder, Birch, Cedar, Dogwood, Ebony, Fennel, Ginkgo, Hazel, Ilex,
    Juniper, Kapok, Larch, Maple, Nutmeg, Olive, Poplar, Quince,
    kModelCount
};

// The maker's three-digit prefix; every part number but Quince's starts with it.
constexpr const char* kMakerPrefix = "628";
// 7k device identifier of a head whose model is not in the table.
constexpr unsigned kDefaultS7kDeviceId = 13003;

struct ModelInfo {
    ModelRow row;
    const char* label;      // row label, e.g. "Cedar"
    int partNumber;         // five-digit part number
    const char* partText;   // the same as text, e.g. "62810"
    unsigned s7kDeviceId;   // device identifier in 7k records
};

// All rows, indexed by ModelRow.
const ModelInfo& Model(ModelRow row);
int PartNumber(ModelRow row);
const char* PartNumberText(ModelRow row);
// 7k device identifier of a part number; kDefaultS7kDeviceId when the model is unknown.
unsigned S7kDeviceId(int partNumber);
// Row of a five-digit part number, or nullptr when the maker has no such model.
const ModelInfo* FindModel(int partNumber);
const ModelInfo* FindModel(const char* partNumberText);

// Catalogue lists (by part number).
bool InFirstList(int partNumber);     // Nutmeg, Poplar: low-frequency heads (60..140 kHz)
bool InSecondList(int partNumber);    // Fennel, Hazel, Juniper, Larch, Maple, Olive: 200 kHz heads
bool InSweepList(int partNumber);     // Fennel, Hazel, Juniper, Olive
bool InNovatelList(int partNumber);   // Dogwood
// Forward-looking by part number alone (the option letters may override it): Alder, Birch.
bool IsForwardLookingModel(int partNumber);

// Frequencies in kHz, by the two lists.
int DefaultFrequencyKHz(int partNumber);                  // 100, 200 or 400
void FrequencyLimitsKHz(int partNumber, int* lower, int* upper);  // 60..140 or 100..900

// Roles on the head side.
ModelRow HeadDefaultModel();              // model a head with an unknown number is taken as
ModelRow HeadFirstModel();                // model with its own option-letter defaults
bool HeadDefaultsToApplicationO(int partNumber);  // option letter 6 defaults to 'o'
bool IsWideApertureModel(int partNumber);         // d 20, D 60, match-filter decimation 2
// Default transmit frequency and bandwidth of the head in Hz.
void HeadDefaultTx(int partNumber, float* freqHz, float* bwHz);

// Vexa transmitter constants of the head: element pitch (m), its inverse, and the capacitor-bank
// constant that turns a difference of squared voltages into joules.
struct VexaConstants {
    float pitch;
    float divPitch;
    float cap;
};
VexaConstants HeadVexaConstants(int partNumber);
// The model whose transmitter needs low-frequency ("100kHz") Vexa firmware.
bool HeadNeedsLowFrequencyVexa(int partNumber);

// Default models of the discovery responder.
ModelRow DefaultForwardLookingModel();    // Alder
ModelRow DefaultBathyModel();             // Cedar

}  // namespace sonar_models
