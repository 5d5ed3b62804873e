#include "state/StateField.h"

#include "moc_StateField.cpp"
