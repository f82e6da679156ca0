# The runner: callers, contests and the station they call. Part of the core:
# no Qt, no sound card.
set(VELLICORD_RUNNER_TESTS)
