// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.

// The functions of the operations that the library lists for the web package.
export const operations = [
  "updateSystemSettings",
  "getSystemSettings",
  "updateGlidonSettings",
  "getGlidonSettings",
  "getExtVars",
  "updateTavelLayout",
  "getTavelLayout",
  "finalizeUserSettings",
  "updateFeedbackSettings",
  "getFeedbackSettings",
  "updateTrajectorySettings",
  "updateTrajectorySettingsV113",
  "getTrajectorySettings",
  "getTrajectorySettingsV113",
  "updateCamSettings",
  "updateCamSettingsV113",
  "getCamSettings",
  "getCamSettingsV113",
  "updateTrajectoryAxes",
  "getTrajectoryAxes",
  "initializeLibrary",
];
