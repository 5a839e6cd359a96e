// A header at the top of src/: for the sources at the top alone.
