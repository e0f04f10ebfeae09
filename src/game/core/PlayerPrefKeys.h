// The keys of the settings store that the game writes: the life count, the next refill time (local
// time, one key per component) and the prefix of the chunk chain record.
#pragma once

namespace game {

class PlayerPrefKeys {
  public:
    static constexpr const char* INT_NUM_LIFE = "NUMLIFE";
    static constexpr const char* INT_RECOVER_YEAR = "RECOVERYEAR";
    static constexpr const char* INT_RECOVER_MONTH = "RECOVERMONTH";    // 1 to 12
    static constexpr const char* INT_RECOVER_DAY = "RECOVERDAY";        // 1 to 31
    static constexpr const char* INT_RECOVER_HOUR = "RECOVERHOUR";      // 0 to 23
    static constexpr const char* INT_RECOVER_MINUTE = "RECOVERMINUTE";  // 0 to 59
    static constexpr const char* INT_RECOVER_SECOND = "RECOVERSECOND";  // 0 to 59
    static constexpr const char* INT_ARRAY_TEST_X = "ARRAYTEST";        // followed by a decimal index
};

}  // namespace game
