placeholder of payload resource 294
