/*
 * Answers questions about a head from its part number. Facts that belong to a single model sit in
 * one table, searched by number or text or indexed by row; shared traits are short lists of rows,
 * which InRows resolves to part numbers through the same table. The default frequencies and limits
 * are then chosen by membership in those lists, and a number found in no list gets the general
 * values. The data is constant, so calls depend on nothing but their arguments.
 */
#include "protocol/SonarModels.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace sonar_models {

namespace {

// Model() indexes this array by enum value, so the entries must stand in the order of ModelRow. A
// swapped pair would still be found by number, but the lists would point at the wrong heads.
const ModelInfo kModels[kModelCount] = {
    {Alder, "Alder", 62801, "62801", 13002},
    {Birch, "Birch", 62802, "62802", 13003},
    {Cedar, "Cedar", 62810, "62810", 13004},
    {Dogwood, "Dogwood", 62811, "62811", 13005},
    {Ebony, "Ebony", 62812, "62812", 13006},
    {Fennel, "Fennel", 62820, "62820", 13007},
    {Ginkgo, "Ginkgo", 62813, "62813", 13008},
    {Hazel, "Hazel", 62821, "62821", 13009},
    {Ilex, "Ilex", 62830, "62830", 13010},
    {Juniper, "Juniper", 62831, "62831", 13011},
    {Kapok, "Kapok", 62814, "62814", 13012},
    {Larch, "Larch", 62822, "62822", 13013},
    {Maple, "Maple", 62823, "62823", 13014},
    {Nutmeg, "Nutmeg", 62840, "62840", 13015},
    {Olive, "Olive", 62824, "62824", 13016},
    {Poplar, "Poplar", 62841, "62841", 13017},
    {Quince, "Quince", 41550, "41550", 13018},
};

// Turns row labels into part numbers before comparing, so the lists need no numbers of their own.
// An unknown part number is in no list.
bool InRows(int partNumber, const ModelRow* rows, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (kModels[rows[i]].partNumber == partNumber) return true;
    return false;
}

const ModelRow kFirstList[] = {Nutmeg, Poplar};
const ModelRow kSecondList[] = {Fennel, Hazel, Juniper, Larch, Maple, Olive};
// The second list without Larch and Maple.
const ModelRow kSweepList[] = {Fennel, Hazel, Juniper, Olive};
const ModelRow kNovatelList[] = {Dogwood};
const ModelRow kForwardLooking[] = {Alder, Birch};
// Same rows as kFirstList but read only by HeadDefaultsToApplicationO, so an edit here leaves the
// frequencies alone.
const ModelRow kApplicationO[] = {Nutmeg, Poplar};
const ModelRow kWideAperture[] = {Nutmeg, Poplar};

}  // namespace

// A row past the table, kModelCount included, falls back to Alder instead of reading beyond the
// array.
const ModelInfo& Model(ModelRow row) { return kModels[row < kModelCount ? row : Alder]; }
int PartNumber(ModelRow row) { return Model(row).partNumber; }
const char* PartNumberText(ModelRow row) { return Model(row).partText; }

// 62810 gives 13004. An unknown number gives 13003, which is also Birch's identifier, so the
// result does not prove that the model is known.
unsigned S7kDeviceId(int partNumber) {
    const ModelInfo* m = FindModel(partNumber);
    return m ? m->s7kDeviceId : kDefaultS7kDeviceId;
}

const ModelInfo* FindModel(int partNumber) {
    for (const ModelInfo& m : kModels)
        if (m.partNumber == partNumber) return &m;
    return nullptr;
}

const ModelInfo* FindModel(const char* text) {
    // Accepts exactly five characters, so null, an empty text or a number with a suffix finds
    // nothing.
    if (!text || std::strlen(text) != 5) return nullptr;
    for (const ModelInfo& m : kModels)
        if (std::strcmp(m.partText, text) == 0) return &m;
    return nullptr;
}

bool InFirstList(int p) { return InRows(p, kFirstList, std::size(kFirstList)); }
bool InSecondList(int p) { return InRows(p, kSecondList, std::size(kSecondList)); }
bool InSweepList(int p) { return InRows(p, kSweepList, std::size(kSweepList)); }
bool InNovatelList(int p) { return InRows(p, kNovatelList, std::size(kNovatelList)); }
bool IsForwardLookingModel(int p) { return InRows(p, kForwardLooking, std::size(kForwardLooking)); }

int DefaultFrequencyKHz(int p) {
    if (InFirstList(p)) return 100;
    if (InSecondList(p)) return 200;
    return 400;
}

// Either pointer may be null when the caller wants one limit. Nutmeg gets 60 to 140, while Larch,
// though a 200 kHz head, gets the general 100 to 900.
void FrequencyLimitsKHz(int p, int* lower, int* upper) {
    const bool low = InFirstList(p);
    if (lower) *lower = low ? 60 : 100;
    if (upper) *upper = low ? 140 : 900;
}

ModelRow HeadDefaultModel() { return Cedar; }
ModelRow HeadFirstModel() { return Alder; }
bool HeadDefaultsToApplicationO(int p) { return InRows(p, kApplicationO, std::size(kApplicationO)); }
bool IsWideApertureModel(int p) { return InRows(p, kWideAperture, std::size(kWideAperture)); }

// Starts from the 400 kHz values and replaces them by list, in step with DefaultFrequencyKHz: the
// bandwidth is a fifth of the frequency in each case, as with 200000 and 40000 Hz.
void HeadDefaultTx(int p, float* freqHz, float* bwHz) {
    float f = 400000.0f, bw = 80000.0f;
    if (InSecondList(p)) {
        f = 200000.0f;
        bw = 40000.0f;
    } else if (InFirstList(p)) {
        f = 100000.0f;
        bw = 20000.0f;
    }
    if (freqHz) *freqHz = f;
    if (bwHz) *bwHz = bw;
}

ModelRow DefaultForwardLookingModel() { return Alder; }
ModelRow DefaultBathyModel() { return Cedar; }

// The second value must stay the inverse of the first, since both are written out: 1 / 0.00645 is
// about 155.039.
VexaConstants HeadVexaConstants(int partNumber) {
    if (partNumber == PartNumber(Nutmeg)) return {0.00645f, 155.039f, 0.0050439f};
    if (partNumber == PartNumber(Larch) || partNumber == PartNumber(Maple)) return {0.004706f, 212.495f, 0.0006439f};
    return {0.002706f, 369.549f, 0.0006439f};
}

bool HeadNeedsLowFrequencyVexa(int partNumber) { return partNumber == PartNumber(Nutmeg); }

}  // namespace sonar_models
