placeholder of payload resource 577
