placeholder of payload resource 296
