/*
 * Defines the destructor out of line, giving the interface's vtable one home.
 */
#include "core/ILoggerSink.h"

ILoggerSink::~ILoggerSink() = default;
