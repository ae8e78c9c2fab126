//# allFunctionsCalledOnLoad
// (Above: the page calls this whole script as it starts, so V8 compiles all of it while it
// arrives instead of each function on its first call. Placed before the program's script by
// emcc's --extern-pre-js.)
