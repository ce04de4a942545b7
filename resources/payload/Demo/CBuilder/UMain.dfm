placeholder of payload resource 295
