#pragma once
// The unit record of a device or variable: a unit class and a unit type,
// stored and returned unchanged.
class Unit {
public:
    void setUnitClass(int unitClass) { unitClass_ = unitClass; }
    void setUnitType(int unitType) { unitType_ = unitType; }
    int getUnitClass() const { return unitClass_; }
    int getUnitType() const { return unitType_; }

private:
    int unitClass_ = 0;
    int unitType_ = 0;
};
