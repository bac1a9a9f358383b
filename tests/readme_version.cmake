# Fails unless README names the module's version: cmake -DREADME=FILE -DVERSION=X.Y.Z -P this.
file(READ ${README} text)
string(FIND "${text}" "version ${VERSION}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not state version ${VERSION}")
endif()
