/* Defines one file name, inline so several sources can share it. */
inline constexpr const char* kPassOutputName = "PTemp.tmp";
