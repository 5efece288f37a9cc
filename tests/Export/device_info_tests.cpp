// Device identity from the part number, and the model table's 7k device ids.

#include "Export/S7kDeviceInfo.h"
#include "protocol/SonarModels.h"

#include <gtest/gtest.h>

#include <set>

// The model comes from a five-digit field at the start, after an optional #, and the serial from
// the digits behind the later #. An unknown model gets 13003 but keeps its serial. A serial that
// is missing, not numeric or beyond the int range becomes 0, and a negative one wraps to unsigned.
TEST(S7kDeviceInfo, FromThePartNumber)
{
    struct Case { const char* text; uint32_t device; uint64_t serial; };
    const Case cases[] = {
        {"62810-1-ABC_#0042", 13004, 42},
        {"#62831-2-AB_#12ab", 13011, 12},
        {"62810-1-ABC_#62831", 13004, 62831},  // the serial's digits select no model
        {"41550-1", 13018, 0},
        {"99999-1-AB_#7", 13003, 7},
        {"628101-1", 13003, 0},                // no five-digit field
        {"x62810-1", 13003, 0},
        {"62810-1-ABC_#abc", 13004, 0},
        {"62810-1-ABC_#", 13004, 0},
        {"62810-1-ABC", 13004, 0},
        {"62810_#2147483647", 13004, 2147483647u},
        {"62810_#2147483648", 13004, 0},
        {"62810_#-5", 13004, uint64_t(int64_t(-5))},
        {"", 13003, 0},
    };
    for (const Case& c : cases) {
        S7kDeviceInfo d;
        // Starting from 99 shows that the rows expecting 0 really have the old serial overwritten.
        d.serial_number = 99;
        d.DeviceInfoFromPartNumber(c.text);
        EXPECT_EQ(d.device_id, c.device) << c.text;
        EXPECT_EQ(d.serial_number, c.serial) << c.text;
        EXPECT_EQ(d.sample_rate, 78125.0f);
    }
    const S7kDeviceInfo def;
    EXPECT_EQ(def.device_id, 13003u);
    EXPECT_EQ(def.serial_number, 0u);
    EXPECT_EQ(def.system_enumerator, 0);
}

// Ids must be unique and within 13002 to 13018, which leaves room for 17 models at most.
TEST(S7kDeviceInfo, OneDeviceIdPerModelRow)
{
    std::set<unsigned> ids;
    for (int r = 0; r < sonar_models::kModelCount; ++r) {
        const unsigned id = sonar_models::Model(sonar_models::ModelRow(r)).s7kDeviceId;
        EXPECT_GE(id, 13002u);
        EXPECT_LE(id, 13018u);
        ids.insert(id);
        EXPECT_EQ(sonar_models::S7kDeviceId(sonar_models::PartNumber(sonar_models::ModelRow(r))), id);
    }
    // A set drops duplicates, so two rows sharing an id would make it smaller than the table.
    EXPECT_EQ(ids.size(), size_t(sonar_models::kModelCount));
    EXPECT_EQ(sonar_models::S7kDeviceId(12345), sonar_models::kDefaultS7kDeviceId);
}
