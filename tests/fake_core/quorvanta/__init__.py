"""A small stand-in for the Quorvanta core, used by the tests and the demo."""
