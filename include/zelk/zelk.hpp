// ZelkLib: typed access to the configuration images of the motion controller.
#pragma once

#include "zelk/check.hpp"
#include "zelk/constants.hpp"
#include "zelk/errors.hpp"
#include "zelk/facade/logic.hpp"
#include "zelk/fields.hpp"
#include "zelk/image_buffer.hpp"
#include "zelk/image_queries.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/number_text.hpp"
#include "zelk/shown_text.hpp"
#include "zelk/user_image/records.hpp"
