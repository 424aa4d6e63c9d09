// The sensor plug-in library TavrixAnalog.brk. It carries the sensor link
// (the device driver, the field catalogue, the firmware burner and the
// parameter backup and restore engine) whole, so that the host framework and
// the field setup program share one copy of it and of the device's class
// record. The host's entry points (brick_descriptors.cpp, produce_object.cpp)
// join this library with the test segments; its string table registers
// itself as the library loads (brick_string_table.cpp).
