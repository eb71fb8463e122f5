// Keeps an area's library valid while it has no module of its own yet.
