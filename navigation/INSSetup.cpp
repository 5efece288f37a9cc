#include "navigation/INSSetup.h"

INSSetup::INSSetup() = default;
INSSetup::INSSetup(const INSSetup& other) = default;
INSSetup& INSSetup::operator=(const INSSetup& other) = default;
INSSetup::~INSSetup() = default;
