// A header of ui/ that ui/'s sources may name bare.
