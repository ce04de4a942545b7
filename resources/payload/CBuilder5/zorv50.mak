placeholder of payload resource 223
