// Iterator: a counter that hands out indexes.
#pragma once

class Iterator {
 public:
  // The current value, then one more.
  int Next() { return currentValue++; }
  int GetIndex() const { return currentValue; }
  // currentValue + skipBy; the counter moves past it.
  int Skip(int skipBy) {
    int value = currentValue + skipBy;
    currentValue = value + 1;
    return value;
  }

 private:
  int currentValue = 0;
};
