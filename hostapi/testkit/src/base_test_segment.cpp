/*
 * Registers BaseTestSegment's runtime class, with BaseTask's class as its parent.
 */
#include "testkit/base_test_segment.h"

const RuntimeClass BaseTestSegment::classBaseTestSegment{"BaseTestSegment", 0xFFFF, nullptr,
                                                         &BaseTask::classBaseTask};

const RuntimeClass* BaseTestSegment::GetRuntimeClass() const { return &classBaseTestSegment; }
