#pragma once
#include <QString>
// How a delivery ended. A replaced delivery counts as stopped.
enum class DeliveryOutcome { finished, stopped, failed };
